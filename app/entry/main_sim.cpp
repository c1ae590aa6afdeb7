// sigtrace-sim: the same program on the simulated PC; it never touches hardware.
#include "app/sigtrace.h"
#include "gfx/graphics.h"
#include "platform/sim/environment.h"

int main(int argc, char** argv)
{
  PcInstallSimulatorFromEnvironment();
  GfxUseWindow();
  return SigtraceMain(argc, argv);
}
