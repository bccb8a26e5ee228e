Option Explicit
Dim x, y
Private Function f(ByVal a, b)
  If a > 3 Then
    f = a * 2 ^ -1 Mod 7 \ 2
  ElseIf a = 2 Then f = "two" & b Else f = Null
  End If
  Exit Function
End Function
Public Sub s()
  On Error Resume Next
  Set y = Nothing
  Call f(1, 2)
  x = f(4, "z") : y = Len(Trim("  ab ")) + CInt("2.5") + Round(2.456, 2)
  If IsNumeric("1e3") And Not IsEmpty(x) Or x Is Nothing Xor True Eqv False Imp x Then MsgBox "ok" & vbCrLf
  On Error GoTo 0
  window.alert UCase("abc")
  Label1.Caption = [odd name] & &H1F & &O17 & .5
  T1.Value = T1.Value _
    & "tail"
  Rem a remark
End Sub
s
