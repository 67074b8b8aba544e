Set d = CreateObject("Scripting.Dictionary") : d("k") = 1
With d : .Add "j", 2 : WScript.Echo .Count, .Item("j") : End With