Set d = CreateObject("Scripting.Dictionary")
Walk 3, "", d
For Each k In d.Keys : WScript.Echo k & "=" & d(k) : Next
Sub Walk(level, prefix, dict)
  mykey = prefix & level
  newstring = prefix & "-"
  dict.Add mykey, newstring
  If level > 1 Then Walk level - 1, newstring, dict
  dict(mykey) = dict(mykey) & newstring
End Sub