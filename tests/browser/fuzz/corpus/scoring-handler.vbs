K = K + 1
             if K = 1 then
               A = 0
               if R1 = 1 then A = A + 1
               if (C2C1.Checked = 1 AND C2C2.Checked = 0 AND C2C3.Checked = 1) then A = A + 1
               if T3.Value="д'Артаньян" OR  T3.Value="Д'Артаньян" then A = A + 1
               Pro = ( 100 * A ) / N
               ProgressBar1.Value = Pro
               if Pro < P12 then Label1.Caption = "Попробуйте ещё..."
               if Pro >= P12 AND Pro < P23 then Label1.Caption = "Неудовлетворительно."
               if Pro >= P45 then Label1.Caption = "Отлично."
             end if
