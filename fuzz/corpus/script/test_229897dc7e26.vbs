For Each v In Array(1, 2) : If v = 1 Then Exit For
Next : WScript.Echo v