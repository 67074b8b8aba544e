Set r = New RegExp : r.Pattern = "b"
WScript.Echo r.Execute("a" & ChrW(&HD83D) & ChrW(&HDE00) & "b")(0).FirstIndex