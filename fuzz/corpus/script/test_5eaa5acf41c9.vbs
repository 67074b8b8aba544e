Class T
  Public Name
  Private Sub Class_Terminate() : WScript.Echo "bye " & Name : End Sub
End Class
Set t = New T : t.Name = "a" : Set t = Nothing : WScript.Echo "after"