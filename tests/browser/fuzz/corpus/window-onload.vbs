    <!--
    dim Pro
    dim K
    dim N
    dim P12
    dim P23
    dim P34
    dim P45
    dim A
    Sub window_onLoad()
      Pro = 0
      K   = 0
      N   = 4
      P12 = 20
      P23 = 50
      P34 = 70
      P45 = 90
      R1 = 0
      R4 = 0
    end sub
    -->
  </script>
