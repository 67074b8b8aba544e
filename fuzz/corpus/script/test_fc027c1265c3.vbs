Class C
  Private Const Rate = 2
  Public Const Label = "c", Offset = -1
  Function Scale(n) : Scale = n * Rate + Offset : End Function
End Class
Set c = New C : WScript.Echo c.Scale(4), c.Label