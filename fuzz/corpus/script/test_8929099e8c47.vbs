Set d = CreateObject("Scripting.Dictionary") : Set e = d
Function Swap() : Set d = Nothing : Swap = "k" : End Function
d.Add Swap(), 1 : WScript.Echo e.Count, d Is Nothing