Dim n : Set d = CreateObject("Scripting.Dictionary")
Function Target() : n = n + 1 : Set Target = d : End Function
Target().Add "k", 1 : x = Target()("k") : WScript.Echo n, x