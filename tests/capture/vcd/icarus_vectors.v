`timescale 1ns/1ps
module top;
  reg [3:0] count = 0;
  reg [7:0] data = 8'h00;
  initial begin
    $dumpfile("vectors.vcd");
    $dumpvars(0, top);
    repeat (6) begin #10 count = count + 1; data = data ^ 8'h81; end
    #5 $finish;
  end
endmodule
