// -P list and -P<decoder>:help: the decoders there are, and one decoder's
// lines, options (default, values) and classes, as text for standard output.
#pragma once

#include <string>

// Ours, then libsigrokdecode's by id and name (when its module loads).
void ListDecoders(std::string& strText);
// One decoder: ours from its descriptor, another from libsigrokdecode; false
// with one line when there is no such decoder.
bool DescribeDecoder(const std::string& strId, std::string& strText, std::string& strError);
