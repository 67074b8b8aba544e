On Error Resume Next
Do : i = i + 1 : Loop Until 1 / 0
WScript.Echo i