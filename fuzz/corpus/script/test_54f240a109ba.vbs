Class Acc
  Private total
  Public Name
  Private Sub Class_Initialize() : total = 10 : End Sub
  Public Property Get Value() : Value = total : End Property
  Public Property Let Value(v) : total = v * 2 : End Property
  Public Default Function Add(n) : total = total + n : Add = total : End Function
End Class
Set a = New Acc : a.Name = "x" : a.Value = 3 : WScript.Echo a.Value, a(4), a.Name, TypeName(a)