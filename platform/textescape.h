// Texts from outside (file names, a dump's words and values, line names) on
// their way to the terminal or the window: a control character or a byte that
// is no text there is shown as \xNN (ESC as \x1b), so that no such text can
// move the cursor, clear the screen, retitle the terminal or hide what follows.
#pragma once

#include <string>
#include <string_view>

// For the terminal, which reads UTF-8: C0 controls, DEL, C1 controls
// (U+0080 to U+009F) and every byte of what is no well-formed UTF-8 escaped.
std::string TerminalText(std::string_view sv);

// For the window, whose code page 437 has a glyph for every byte from 0x80:
// C0 controls and DEL escaped.
std::string WindowText(std::string_view sv);
