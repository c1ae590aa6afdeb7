// The decoders of our own: the one list of their descriptors. A new decoder
// brings its files and its line here.
#pragma once

#include <span>
#include <string>

#include "decode/descriptor.h"

std::span<const DECODER_DESCRIPTOR* const> OwnDecoders();
// The descriptor of the decoder with the id; null when it is not ours.
const DECODER_DESCRIPTOR* FindOwnDecoder(const std::string& strId);
// "uart, spi, i2c, bus": the decoders of our own, for messages and the usage text.
const char* OwnDecoderNames();
