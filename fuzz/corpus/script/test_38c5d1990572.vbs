Class K : Public Sub Go : Execute "WScript.Echo TypeName(Me)" : End Sub : End Class
Set k = New K : k.Go