library ieee;
use ieee.std_logic_1164.all;
entity tb is end tb;
architecture sim of tb is
  signal clk : std_logic := '0';
  signal rst_n : std_logic := 'U';
  signal bus_pull : std_logic := 'Z';
  signal data : std_logic_vector(3 downto 0) := "UUUU";
  signal a_signal_with_a_rather_long_name_number_one : std_logic := '0';
  signal a_signal_with_a_rather_long_name_number_two : std_logic := '0';
  signal ready : boolean := false;
  signal count : integer := 0;
begin
  clk <= not clk after 10 ns when now < 200 ns else '0';
  process begin
    wait for 15 ns; rst_n <= 'L';
    wait for 20 ns; rst_n <= 'H';
    bus_pull <= 'W';
    wait for 20 ns; bus_pull <= '-';
    data <= "10HL";
    a_signal_with_a_rather_long_name_number_one <= '1';
    wait for 20 ns; a_signal_with_a_rather_long_name_number_two <= '1'; ready <= true; count <= 3;
    bus_pull <= '1';
    data <= "0101";
    wait for 50 ns; bus_pull <= '0';
    wait;
  end process;
end sim;
