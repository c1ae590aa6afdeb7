// A bus on the change list: lines grouped into one value, the first the
// least significant bit, and its stretches of one value each an annotation
// whose text is the value in hex, in decimal or as the character.
#pragma once

#include <string>

#include "decode/descriptor.h"

// The lines d0 (required) to d15 and the option format=hex|dec|char.
extern const DECODER_DESCRIPTOR g_descBus;

class CDecoderRequest;

// "NAME=<line>,<line>...", as -B and View, Group take it: the bus decoder's
// request for those lines (d0 the first), its band named NAME; false and one
// line when the text is none.
bool ParseBus(const std::string& strText, CDecoderRequest& request, std::string& strError);
// The same for a request: "NAME=<line>,<line>..." of a named bus; empty for any other.
std::string BusText(const CDecoderRequest& request);
