// A bus on the change list: lines grouped into one value, the first the
// least significant bit, and its stretches of one value each an annotation
// whose text is the value in hex, in decimal or as the character.
#pragma once

#include <string>

#include "decode/descriptor.h"

// The lines d0 (required) to d15 and the option format=hex|dec|char.
extern const DECODER_DESCRIPTOR g_descBus;

class CDecoderRequest;

// "NAME=<line>,<line>..." of a named bus's request, as -B and View, Group take
// it (ParseBus, decode/decoder.h); empty for any other request.
std::string BusText(const CDecoderRequest& request);
