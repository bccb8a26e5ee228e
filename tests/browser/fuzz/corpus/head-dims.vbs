    <!--
    dim R1
    dim R4
    -->
