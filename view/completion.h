// File names completed as a shell completes them: the typed text extended as
// far as every name that begins so agrees, and those names for a listing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct NAME_COMPLETION {
  std::string strCompleted;              // the text, extended as far as all the choices agree
  std::vector<std::string> astrChoices;  // the names that fit, last part only, a directory's with '/'; sorted
};

// strTyped (UTF-8, a path relative to the current directory or absolute)
// completed from the names in its directory. Names beginning with '.' count
// only when the typed part does; a directory that cannot be read gives no
// choices.
NAME_COMPLETION CompleteFileName(const std::string& strTyped);

// The choices as a listing of at most nCells characters: as many names as
// fit, two blanks apart, then "(N more)" for the rest.
std::string ChoicesListing(const std::vector<std::string>& astrChoices, std::size_t nCells);
