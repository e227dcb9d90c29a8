@echo off
RD C:\Fuzz\x
DEL
"del"
rmdir ""
