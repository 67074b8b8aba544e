' Routines appended to generated scripts: text to date and text to number conversions.

' True when c is exactly one character from lo to hi (text comparison).
Function ConvertToDateInRange(c, lo, hi)
  ConvertToDateInRange = (Len(c) = 1 And c >= lo And c <= hi)
End Function

' Reads strdate by the tokens of format (%Y %MN %M %D %H %N %S); any other format character
' skips one character of the text. Parts not found stay empty; a date that cannot be built
' gives 1 January 1970, a time that cannot be built leaves the date alone. A date stays as it
' is: its text would follow the host's locale, not the format.
Function ConvertToDate(strdate, format, monthnames)
  Dim names, s, p, i, c1, c2, yr, mo, dy, hr, mi, se, result, d, t
  If VarType(strdate) = 7 Then
    ConvertToDate = strdate
    Exit Function
  End If
  names = Split(monthnames, ";")
  s = 1
  p = 1
  yr = ""
  mo = ""
  dy = ""
  hr = ""
  mi = ""
  se = ""
  Do While p <= Len(format)
    c1 = Mid(strdate, s, 1)
    c2 = Mid(strdate, s + 1, 1)
    If Mid(format, p, 2) = "%Y" Then
      If ConvertToDateInRange(c1, "1", "3") And ConvertToDateInRange(c2, "0", "9") And ConvertToDateInRange(Mid(strdate, s + 2, 1), "0", "9") And ConvertToDateInRange(Mid(strdate, s + 3, 1), "0", "9") Then
        yr = Mid(strdate, s, 4)
        s = s + 4
      ElseIf ConvertToDateInRange(c1, "0", "9") And ConvertToDateInRange(c2, "0", "9") Then
        If c1 > "7" Then
          yr = "19" & c1 & c2
        Else
          yr = "20" & c1 & c2
        End If
        s = s + 2
      End If
      p = p + 2
    ElseIf Mid(format, p, 3) = "%MN" Then
      For i = 0 To UBound(names)
        If LCase(Mid(strdate, s, Len(names(i)))) = LCase(names(i)) Then
          mo = i + 1
          s = s + Len(names(i))
          Exit For
        End If
      Next
      p = p + 3
    ElseIf Mid(format, p, 2) = "%M" Then
      If (c1 = "0" And ConvertToDateInRange(c2, "1", "9")) Or (c1 = "1" And ConvertToDateInRange(c2, "0", "2")) Then
        mo = c1 & c2
        s = s + 2
      ElseIf Len(c1) = 1 And c1 >= "1" And c2 <= "9" Then
        mo = c1
        s = s + 1
      End If
      p = p + 2
    ElseIf Mid(format, p, 2) = "%D" Then
      If (c1 = "3" And ConvertToDateInRange(c2, "0", "1")) Or (ConvertToDateInRange(c1, "0", "2") And ConvertToDateInRange(c2, "0", "9")) Then
        dy = c1 & c2
        s = s + 2
      ElseIf ConvertToDateInRange(c1, "1", "9") Then
        dy = c1
        s = s + 1
      End If
      p = p + 2
    ElseIf Mid(format, p, 2) = "%H" Then
      If (c1 = "2" And ConvertToDateInRange(c2, "0", "4")) Or (ConvertToDateInRange(c1, "0", "1") And ConvertToDateInRange(c2, "0", "9")) Then
        hr = c1 & c2
        s = s + 2
      ElseIf ConvertToDateInRange(c1, "0", "9") Then
        hr = c1
        s = s + 1
      End If
      p = p + 2
    ElseIf Mid(format, p, 2) = "%N" Or Mid(format, p, 2) = "%S" Then
      result = ""
      If ConvertToDateInRange(c1, "0", "6") And ConvertToDateInRange(c2, "0", "9") Then
        result = c1 & c2
        s = s + 2
      ElseIf ConvertToDateInRange(c1, "0", "9") Then
        result = c1
        s = s + 1
      End If
      If result <> "" Then
        If Mid(format, p, 2) = "%N" Then
          mi = result
        Else
          se = result
        End If
      End If
      p = p + 2
    Else
      s = s + 1
      p = p + 1
    End If
  Loop
  result = DateSerial(1970, 1, 1)
  On Error Resume Next
  d = DateSerial(yr, mo, dy)
  If Err.Number = 0 Then
    result = d
    Err.Clear
    t = TimeSerial(hr, mi, se)
    If Err.Number = 0 Then result = CDate(d + t)
  End If
  Err.Clear
  On Error GoTo 0
  ConvertToDate = result
End Function

' A number stays as it is. Of a text, keeps digits, "-" and the decimal symbol, swaps the decimal symbol for the one the host
' reads in its locale and converts; a text that is no number raises the host's error.
Function ConvertToNumber(strnumber, decimalSymbol)
  Dim i, c, kept
  If IsNumberValue(strnumber) Then
    ConvertToNumber = CDbl(strnumber)
    Exit Function
  End If
  kept = ""
  For i = 1 To Len(strnumber)
    c = Mid(strnumber, i, 1)
    If (c >= "0" And c <= "9") Or c = "-" Or c = decimalSymbol Then kept = kept & c
  Next
  If decimalSymbol <> "" Then kept = Replace(kept, decimalSymbol, Mid(CStr(0.5), 2, 1))
  ConvertToNumber = CDbl(kept)
End Function

' True when the value is held as a number, whose text follows the host's locale.
Function IsNumberValue(value)
  Select Case VarType(value)
  Case 2, 3, 4, 5, 6, 14, 16, 17, 18, 19, 20, 21
    IsNumberValue = True
  Case Else
    IsNumberValue = False
  End Select
End Function

' A value as the cube engine reads it from a data file: numbers with a point and every digit
' that tells them apart (CStr keeps 15), dates as year-month-day, whatever the host's locale,
' so that one project builds one cube everywhere.
Function DataText(data)
  If IsNumberValue(data) Then
    DataText = RoundTripText(data)
  ElseIf VarType(data) = 7 Then
    DataText = Right("000" & Year(data), 4) & "-" & Right("0" & Month(data), 2) & "-" & Right("0" & Day(data), 2)
    DataText = DataText & " " & Right("0" & Hour(data), 2) & ":" & Right("0" & Minute(data), 2) & ":" & Right("0" & Second(data), 2)
  Else
    DataText = data
  End If
End Function

' An integer column's value: a whole number as it is, since a Double would round a key of more
' than 15 digits into its neighbours; anything else as CDbl takes it.
Function CWhole(value)
  Select Case VarType(value)
  Case 2, 3, 16, 17, 18, 19, 20, 21
    CWhole = value
  Case Else
    CWhole = CDbl(value)
  End Select
End Function

' A Double that is no number has no place in a cube, where a sum would take it silently as
' nothing: the build stops on it, naming the column. Reading the value also stops it where the
' data source cannot give an exact number as one (the reason comes from the data layer).
Sub CheckNumber(field)
  Dim value, text
  value = field.Value
  If VarType(value) <> 4 And VarType(value) <> 5 Then Exit Sub
  text = RoundTripText(value)
  If text = "NaN" Then
    Err.Raise 5, "Pelmaris", "The column """ & field.Name & """ holds NaN, which is not a number."
  ElseIf text = "Infinity" Or text = "-Infinity" Then
    Err.Raise 5, "Pelmaris", "The column """ & field.Name & """ holds " & text & ", which is infinite: a cube holds finite numbers only."
  End If
End Sub
