For i = 0 To 1
 If i = 1 Then WScript.Echo data(0)
 data = Array(5)
Next
Sub S
 For j = 0 To 1
  If j = 1 Then WScript.Echo local(0)
  local = Array(6)
 Next
End Sub
S