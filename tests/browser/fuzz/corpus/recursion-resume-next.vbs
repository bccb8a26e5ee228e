' Once froze the page: each level calls itself twice and resumes after running out of stack.
Function f
  On Error Resume Next
  f
  f
End Function
Sub s
  On Error Resume Next
  s
  Call f()
  s
End Sub
f
