If C1.Checked = True Then ProgressBar1.Value = ProgressBar1.Max - 1 Else T2.Value = ""
document.all.item("Label1").Caption = document.title
Me.Checked = Not Me.Checked
x = -(-3) <= 4 : y = "a" <> "b" : z = 1 >= 2 : w = 3 =< 4
