// Opening a file that is to be read as a whole: only a regular file. A FIFO
// without a writer would hang the reader for ever, a device or a FIFO with a
// writer gives bytes that no size or mapping describes, a directory none.
#pragma once

#include <string>

// What a reader of a named file says of one that is not regular.
inline constexpr const char* NOT_A_REGULAR_FILE = "not a regular file";
inline constexpr const char* IS_A_DIRECTORY = "is a directory";

// The descriptor of pszName opened for reading, without waiting for a FIFO's
// writer; -1 with the reason (strerror's text, IS_A_DIRECTORY or NOT_A_REGULAR_FILE).
int OpenRegularFile(const char* pszName, std::string& strReason);
