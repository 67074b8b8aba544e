Class Node : Public Child : End Class
Set n = New Node : Set n.Child = New Node : WScript.Echo IsObject(n.Child), IsEmpty(n.Child.Child), n Is n