# Writes a placeholder reference table: the signature "A101" and no records.
# Usage: cmake -DOUT=<file> -P placeholder_ref_table.cmake
file(WRITE "${OUT}" "A101")
