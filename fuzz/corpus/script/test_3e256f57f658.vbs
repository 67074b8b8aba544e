Class A : Public Function Name() : Name = "a" : End Function : End Class
Class B : Public Name : Private Sub Class_Initialize() : Name = "b" : End Sub : End Class
For Each o In Array(New A, New B, New A) : s = s & o.Name : Next : WScript.Echo s