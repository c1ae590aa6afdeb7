`timescale 1ns/1ps
module blink(input clk, output reg state);
  parameter DIV = 2;
  integer n = 0;
  initial state = 0;
  always @(posedge clk) begin
    n = n + 1;
    if (n % DIV == 0) state = ~state;
  end
endmodule
module top;
  reg clk = 0;
  reg [3:0] count = 0;
  real volts = 0.0;
  event tick;
  blink #(.DIV(1)) fast(.clk(clk), .state());
  blink #(.DIV(3)) slow(.clk(clk), .state());
  always #5.25 clk = ~clk;
  always @(posedge clk) begin count <= count + 1; volts = volts + 0.5; -> tick; end
  initial begin
    $dumpfile("icarus.vcd");
    $dumpvars(0, top);
    #40 $dumpoff;
    #20 $dumpon;
    #30 $finish;
  end
endmodule
