:Repeat0
del "C:\Fuzz\a.dll"
if exist "C:\Fuzz\a.dll" goto :Repeat0

rmdir "C:\Fuzz\Dir"
del "C:\Fuzz\cvntemp.bat"
