`timescale 1ns/1ps
module top;
  wire one = 1'b1;
  wire zero = 1'b0;
  reg en = 1'b1;
  initial begin
    $dumpfile("still.vcd");
    $dumpvars(0, top);
    #50 $finish;
  end
endmodule
