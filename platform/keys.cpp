// The keyboard reading used everywhere: one key code from the console's getch().
#include "platform/keys.h"

#include "platform/pc.h"

WORD GetKey()
{
  const int nChar = ConsoleGetch();
  if (nChar != 0) {
    return static_cast<WORD>(nChar);
  }
  // An extended key: its scan code follows.
  return static_cast<WORD>(ConsoleGetch() << 8);
}
