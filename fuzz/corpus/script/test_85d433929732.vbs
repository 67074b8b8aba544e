Sub Inc(a) : a = a + 1 : End Sub
x = 1 : Inc (x) : Call Inc(x) : WScript.Echo x