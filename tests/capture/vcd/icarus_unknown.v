`timescale 1ns/1ps
// A reset, a bus that is driven only while enabled, and a dump that is off
// for a while: unknown levels, high impedance and $dumpoff.
module top;
  reg clk;
  reg rst;
  reg q;
  reg en = 1'b0;
  reg d = 1'b0;
  wire bus = en ? d : 1'bz;
  initial begin
    $dumpfile("icarus_unknown.vcd");
    $dumpvars(0, top);
    #10 clk = 0; rst = 1;
    #10 q = 0; rst = 0; en = 1;
    #10 clk = 1; d = 1;
    #10 clk = 0; q = 1; en = 0;
    #10 $dumpoff;
    #10 clk = 1;
    #10 $dumpon;
    #10 clk = 0; en = 1;
    #10 $finish;
  end
endmodule
