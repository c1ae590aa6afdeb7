// sigtrace: the program on the real PC (parallel port, counter, window).
#include "app/sigtrace.h"
#include "gfx/graphics.h"
#include "platform/real/machine.h"

int main(int argc, char** argv)
{
  PcInstallReal();
  GfxUseWindow();
  return SigtraceMain(argc, argv);
}
