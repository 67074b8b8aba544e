Class C : Sub S(x) : x = 5 : End Sub : End Class
Set c = New C : Dim a(0) : c.S a(0) : WScript.Echo a(0)