! Reference cases for the library's formatter and reader, written by gfortran.
!
! format_cases.txt: for each case
!   "@ <layout>", one line per item ("i <int>", "r <bits of real(4)>",
!   "d <bits of real(8)>", "l 0|1", "a:<text>"), "=", the records gfortran
!   wrote, "@@end".
! read_cases.txt: for each formatted read
!   "@R <layout>", "<line>", "<item kinds>", "=", then "err" or one line per item;
! and for each list-directed read
!   "@L <number of lines> <item kinds>", the lines, "=", "ok", "end" or "err",
!   then one line per item (items start as -999).
module oracle_io
  use, intrinsic :: ieee_arithmetic
  implicit none
  integer, parameter :: u = 10, v = 11
contains
  subroutine begin(f)
    character(*), intent(in) :: f
    write (u, '(A)') '@ '//f
  end subroutine
  subroutine ii(x)
    integer, intent(in) :: x
    write (u, '(A,I0)') 'i ', x
  end subroutine
  subroutine ii8(x)
    integer(8), intent(in) :: x
    write (u, '(A,I0)') 'i ', x
  end subroutine
  subroutine ir(x)
    real(4), intent(in) :: x
    write (u, '(A,I0)') 'r ', transfer(x, 0)
  end subroutine
  subroutine id(x)
    real(8), intent(in) :: x
    write (u, '(A,I0)') 'd ', transfer(x, 0_8)
  end subroutine
  subroutine il(x)
    logical, intent(in) :: x
    if (x) then
      write (u, '(A)') 'l 1'
    else
      write (u, '(A)') 'l 0'
    end if
  end subroutine
  subroutine ia(x)
    character(*), intent(in) :: x
    write (u, '(A)') 'a:'//x
  end subroutine
  subroutine out()
    write (u, '(A)') '='
  end subroutine
  subroutine fin()
    write (u, '(A)') '@@end'
  end subroutine

  subroutine case_i(f, x)
    character(*), intent(in) :: f
    integer, intent(in) :: x(:)
    integer :: k
    call begin(f)
    do k = 1, size(x)
      call ii(x(k))
    end do
    call out()
    write (u, f) x
    call fin()
  end subroutine
  subroutine case_r4(f, x)
    character(*), intent(in) :: f
    real(4), intent(in) :: x(:)
    integer :: k
    call begin(f)
    do k = 1, size(x)
      call ir(x(k))
    end do
    call out()
    write (u, f) x
    call fin()
  end subroutine
  subroutine case_r8(f, x)
    character(*), intent(in) :: f
    real(8), intent(in) :: x(:)
    integer :: k
    call begin(f)
    do k = 1, size(x)
      call id(x(k))
    end do
    call out()
    write (u, f) x
    call fin()
  end subroutine
  subroutine case_a(f, x)
    character(*), intent(in) :: f
    character(*), intent(in) :: x(:)
    integer :: k
    call begin(f)
    do k = 1, size(x)
      call ia(x(k))
    end do
    call out()
    write (u, f) x
    call fin()
  end subroutine
  subroutine case_l(f, x)
    character(*), intent(in) :: f
    logical, intent(in) :: x(:)
    integer :: k
    call begin(f)
    do k = 1, size(x)
      call il(x(k))
    end do
    call out()
    write (u, f) x
    call fin()
  end subroutine

  ! Formatted reads of one line into n items of one kind.
  subroutine read_i(f, line, n)
    character(*), intent(in) :: f, line
    integer, intent(in) :: n
    integer :: x(n), k, ios
    x = -999
    write (v, '(A)') '@R '//f
    write (v, '(A)') line
    write (v, '(A)') repeat('i', n)
    write (v, '(A)') '='
    read (line, f, iostat=ios) x
    if (ios /= 0) then
      write (v, '(A)') 'err'
    else
      do k = 1, n
        write (v, '(A,I0)') 'i ', x(k)
      end do
    end if
  end subroutine
  subroutine read_r4(f, line, n)
    character(*), intent(in) :: f, line
    integer, intent(in) :: n
    real(4) :: x(n)
    integer :: k, ios
    x = -999
    write (v, '(A)') '@R '//f
    write (v, '(A)') line
    write (v, '(A)') repeat('r', n)
    write (v, '(A)') '='
    read (line, f, iostat=ios) x
    if (ios /= 0) then
      write (v, '(A)') 'err'
    else
      do k = 1, n
        write (v, '(A,I0)') 'r ', transfer(x(k), 0)
      end do
    end if
  end subroutine
  subroutine read_r8(f, line, n)
    character(*), intent(in) :: f, line
    integer, intent(in) :: n
    real(8) :: x(n)
    integer :: k, ios
    x = -999
    write (v, '(A)') '@R '//f
    write (v, '(A)') line
    write (v, '(A)') repeat('d', n)
    write (v, '(A)') '='
    read (line, f, iostat=ios) x
    if (ios /= 0) then
      write (v, '(A)') 'err'
    else
      do k = 1, n
        write (v, '(A,I0)') 'd ', transfer(x(k), 0_8)
      end do
    end if
  end subroutine

  subroutine list_status(ios)
    integer, intent(in) :: ios
    if (ios == 0) then
      write (v, '(A)') 'ok'
    else if (ios < 0) then
      write (v, '(A)') 'end'
    else
      write (v, '(A)') 'err'
    end if
  end subroutine
  subroutine list_head(lines, kinds)
    character(*), intent(in) :: lines(:), kinds
    integer :: k
    write (v, '(A,I0,A)') '@L ', size(lines), ' '//kinds
    do k = 1, size(lines)
      write (v, '(A)') trim(lines(k))
    end do
    write (v, '(A)') '='
  end subroutine
  ! List-directed reads of the lines (one record each) into n items of one kind.
  subroutine list_i(lines, n)
    character(*), intent(in) :: lines(:)
    integer, intent(in) :: n
    integer :: x(n), k, ios
    x = -999
    call list_head(lines, repeat('i', n))
    read (lines, *, iostat=ios) x
    call list_status(ios)
    do k = 1, n
      write (v, '(A,I0)') 'i ', x(k)
    end do
  end subroutine
  subroutine list_r4(lines, n)
    character(*), intent(in) :: lines(:)
    integer, intent(in) :: n
    real(4) :: x(n)
    integer :: k, ios
    x = -999
    call list_head(lines, repeat('r', n))
    read (lines, *, iostat=ios) x
    call list_status(ios)
    do k = 1, n
      write (v, '(A,I0)') 'r ', transfer(x(k), 0)
    end do
  end subroutine
  subroutine list_r8(lines, n)
    character(*), intent(in) :: lines(:)
    integer, intent(in) :: n
    real(8) :: x(n)
    integer :: k, ios
    x = -999
    call list_head(lines, repeat('d', n))
    read (lines, *, iostat=ios) x
    call list_status(ios)
    do k = 1, n
      write (v, '(A,I0)') 'd ', transfer(x(k), 0_8)
    end do
  end subroutine
end module

program fortran_oracle
  use oracle_io
  implicit none
  real(8) :: g8(30), inf8, nan8
  real(4) :: g4(30), inf4, nan4
  character(len=40) :: two(2), three(3), one(1)

  open (u, file='format_cases.txt', status='replace', action='write')
  open (v, file='read_cases.txt', status='replace', action='write')

  ! ---- integers
  call case_i('(I5)', [0, 7, -7, 12345, 123456, -1234, -12345])
  call case_i('(I5.3)', [0, 7, -7, 12345, -123, 1234])
  call case_i('(I5.0)', [0, 5])
  call case_i('(I0)', [0, -123, 2147483647])
  call case_i('(I1)', [0, 9, -1, 10])
  call case_i('(SP,I5,SS,I5,SP,I5,S,I5)', [3, 4, 0, -5])
  call case_i('(i3,2x,i4.4)', [1, 2, 3, 4])
  call case_i('( I 5 , 1 X , I 2 )', [12, 3])
  call case_i('(BZ,I5,BN,I5)', [12, 3])
  call begin('(I20)')
  call ii8(-9223372036854775807_8 - 1)
  call out()
  write (u, '(I20)') -9223372036854775807_8 - 1
  call fin()

  ! ---- F: rounding of exact binary values (ties included), widths, signs
  call case_r8('(F5.2)', [0.125d0, 0.375d0, 0.625d0, 1.125d0, -0.125d0, 0.005d0, 0.015d0, 0.0d0, -0.0d0, &
                          0.5d0, -0.5d0, 9.995d0, 99.995d0, 99.994d0])
  call case_r8('(F3.0)', [2.5d0, 3.5d0, 0.5d0, 1.5d0, -0.5d0, -2.5d0, 0.4d0, 9.5d0, 10.0d0])
  call case_r8('(F4.1)', [0.25d0, 0.35d0, -0.25d0, 0.05d0, -0.05d0, -0.04d0, 99.95d0, 999.9d0])
  call case_r8('(F6.3)', [0.0625d0, 0.0005d0, 0.0015d0, -0.0005d0, 1.0d0/3.0d0, -2.0d0/3.0d0])
  call case_r8('(F4.2)', [0.5d0, -0.5d0, 1.0d0, -1.0d0, 0.0d0, 0.001d0, -0.001d0])
  call case_r8('(F3.2)', [0.5d0, -0.5d0, 0.999d0, 0.994d0])
  call case_r8('(F10.4)', [1234.56789d0, -1234.56789d0, 12345.6789d0, 123456.789d0, 1.0d20, -1.0d-20])
  call case_r8('(F30.2)', [1.0d20, 123456789012345678.0d0, 1.0d25])
  call case_r8('(F0.3)', [1.5d0, 0.5d0, -0.5d0, 0.0d0, 123.4567d0])
  call case_r8('(F0.0)', [2.5d0, 0.4d0, 17.0d0])
  call case_r8('(F25.20)', [0.1d0, 1.0d0/3.0d0])
  call case_r8('(SP,F8.3)', [1.0d0, 0.0d0, -1.0d0])
  call case_r4('(F12.9)', [0.1, 0.2, 1.0/3.0, 16777217.0])
  call case_r4('(F5.2)', [0.125, 0.375, 2.675, 1.005])
  call case_r4('(F3.0)', [2.5, 3.5, -2.5])
  call case_r4('(F15.3)', [1.0e10, 3.4e38, -1.5e9])
  call case_r4('(F8.3)', [-0.0, 0.0, -0.0004, 1.0e-30])

  ! ---- E, D, ES, exponent widths, kP
  g8(1:12) = [0.0d0, -0.0d0, 1.0d0, -1.0d0, 0.125d0, 0.12345d0, 12345.678d0, -0.00012345d0, &
              9.99995d0, 9.99994d0, 1.0d100, 1.0d-100]
  call case_r8('(E12.4)', g8(1:12))
  call case_r8('(E10.4)', g8(1:12))
  call case_r8('(E9.4)', [1.0d0, -1.0d0])
  call case_r8('(E12.4E3)', g8(1:12))
  call case_r8('(E12.4E1)', [1.0d0, 1.0d9, 1.0d10, 1.0d-9])
  call case_r8('(D12.4)', g8(1:12))
  call case_r8('(ES12.4)', g8(1:12))
  call case_r8('(ES10.3E3)', [1.0d0, -1.5d-200, 9.9995d5])
  call case_r8('(E12.4)', [1.0d200, 1.0d-200, -1.0d300, 1.0d-310, 1.7976931348623157d308])
  call case_r8('(D12.4)', [1.0d200, -1.0d-200])
  call case_r8('(E8.1)', [0.25d0, 0.35d0, 0.95d0, -0.95d0])
  call case_r8('(1PE12.4)', g8(1:12))
  call case_r8('(2PE12.4)', [1.0d0, 0.0d0, -123.456d0, 0.000123456d0])
  call case_r8('(-1PE12.4)', [1.0d0, 0.0d0, -123.456d0, 0.000123456d0])
  call case_r8('(-3PE12.4)', [1.0d0, 123.456d0])
  call case_r8('(5PE12.4)', [1.0d0, 123.456d0])
  call case_r8('(EN12.3)', [1.0d0, 0.0d0, -12345.678d0, 999.9996d0, 999.94d0, 0.00012345d0, 1.0d-100, 99999.95d0])
  call case_r8('(EN10.2E3)', [1.5d0, 1.5d200])
  call case_r8('(1PD12.4)', [1.0d0, -0.5d0])
  call case_r8('(1P,ES12.4)', [1.0d0, -0.5d0])
  call case_r8('(1P,F10.3)', [1.5d0, -0.125d0, 0.0d0, 99.9999d0])
  call case_r8('(-2P,F10.3)', [1.5d0, -0.125d0, 12345.678d0])
  call case_r8('(3P,F12.2)', [1.5d0, 0.001234d0])
  call case_r8('(-4P,F10.1)', [1.5d0, 123456.0d0, 600.0d0, 450.0d0])
  call case_r8('(1P,2E12.4,0P,F8.3)', [1.0d0, 2.0d0, 3.0d0])
  call case_r8('(SP,E12.4,ES12.4)', [1.0d0, 0.0d0])
  call case_r4('(E15.7)', [0.1, 1.0/3.0, 3.4028235e38, 1.0e-40, -1.17549435e-38])
  call case_r4('(ES14.6)', [0.1, 1.0/3.0, 16777216.0])

  ! ---- G in all its ranges
  g8(1:30) = [0.0d0, -0.0d0, 1.0d-5, 0.0999949d0, 0.099995d0, 0.1d0, 0.5d0, 0.99995d0, 0.999949d0, 1.0d0, &
              9.9995d0, 9.99949d0, 9.99995d0, 99.995d0, 99.9949d0, 999.95d0, 999.949d0, 9999.4d0, 9999.5d0, &
              1.0d5, -0.5d0, -123.4d0, -1.0d-3, -0.1d0, -9999.0d0, 1.0d10, 1.0d100, 1.0d-100, 123.456d0, 0.25d0]
  call case_r8('(G10.4)', g8)
  call case_r8('(G12.5)', g8)
  call case_r8('(G14.6E3)', g8)
  call case_r8('(G8.2)', g8(1:24))
  call case_r8('(G9.3)', g8(1:24))
  call case_r8('(G25.16)', [0.1d0, 1.0d0/3.0d0, 1.0d15, 1.0d16, 1.0d17, 0.0d0])
  call case_r8('(1P,G12.4)', [0.5d0, 123.4d0, 1.0d-5, 1.0d10, 0.0d0])
  call case_r8('(-1P,G12.4)', [0.5d0, 1.0d-5])
  call case_r8('(SP,G10.4)', [1.0d0, -1.0d0, 1.0d10])
  g4(1:30) = real(g8(1:30), 4)
  call case_r4('(G10.4)', g4)
  call case_r4('(8G10.4)', g4)
  call case_r4('(G15.7)', [0.1, 1.0/3.0, 1.0e7, 9999999.0, 0.0])
  call case_i('(G6.2)', [12, -3])
  call case_l('(G4.1)', [.true.])
  call case_a('(G8.1)', ['abc'])

  ! ---- infinities and NaN
  inf8 = ieee_value(inf8, ieee_positive_inf)
  nan8 = ieee_value(nan8, ieee_quiet_nan)
  inf4 = ieee_value(inf4, ieee_positive_inf)
  nan4 = ieee_value(nan4, ieee_quiet_nan)
  call case_r8('(F10.3)', [inf8, -inf8, nan8])
  call case_r8('(F8.3)', [inf8, -inf8, nan8])
  call case_r8('(F9.3)', [inf8, -inf8, nan8])
  call case_r8('(F4.1)', [inf8, -inf8, nan8])
  call case_r8('(F3.0)', [inf8, -inf8, nan8])
  call case_r8('(F2.0)', [inf8, nan8])
  call case_r8('(SP,F4.1)', [inf8])
  call case_r8('(E12.4)', [inf8, -inf8, nan8])
  call case_r8('(G10.4)', [inf8, -inf8, nan8])
  call case_r4('(F10.3)', [inf4, -inf4, nan4])

  ! ---- L, A
  call case_l('(L1)', [.true., .false.])
  call case_l('(L5,2L2)', [.true., .false., .true.])
  call case_a('(A)', ['hello'])
  call case_a('(A3)', ['hello'])
  call case_a('(A8)', ['hello'])
  call case_a('(A,A)', ['ab  ', 'cd  '])
  call case_a('(2A3)', ['hello', 'xy   '])

  ! ---- positioning: X, T, TL, TR (overwriting included)
  call case_a('(A,T2,A)', ['abcdef', 'XY    '])
  call case_a('(A,TL3,A)', ['abcdef', 'XY    '])
  call case_a('(A,TR3,A)', ['ab', 'cd'])
  call case_a('(T10,A)', ['ab'])
  call case_a('(A,T20,A,T5,A)', ['ab', 'cd', 'ef'])
  call case_a('(5X,A,3X)', ['ab'])
  call case_a("(A,10X,'x',TL5,A)", ['ab', 'cd'])
  call case_a('(A,TL10,A)', ['abc', 'd  '])
  call case_a('(A,T1,A)', ['abcdef', 'X     '])
  call case_a('(A,5X)', ['ab'])
  call case_a('(A,T30)', ['ab'])
  call case_a('(A,X,A)', ['ab', 'cd'])

  ! ---- texts, slashes, colons, groups and reversion
  call case_i('(''It''''s'',I2,"say ""hi""",I2)', [1, 2])
  call case_i("('a=',I3,:,' b=',I3)", [1])
  call case_i("('a=',I3,' b=',I3)", [1])
  call case_i("(3(I2,:,'-'))", [1, 2])
  call case_i("(3(I2,'-'))", [1, 2])
  call case_i('(I3,2(I2,"x"))', [1, 2, 3, 4, 5, 6, 7])
  call case_i('(3I3)', [1, 2, 3, 4, 5, 6, 7])
  call case_i('(I2,(2I4))', [1, 2, 3, 4, 5, 6, 7])
  call case_i('(I2,2(I3),I5,(I6))', [1, 2, 3, 4, 5, 6, 7, 8])
  call case_i('(I2,(I6),3(I3),I5)', [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11])
  call case_i('(2(I1,2(I2,"+")),"|")', [1, 2, 3, 4, 5, 6, 7, 8])
  call case_i('(I2,(I3,(I4)),I5)', [1, 2, 3, 4, 5, 6, 7])
  call case_i('(1X,I2,/,(I3))', [1, 2, 3, 4])
  call case_i("('x',/,I3)", [1])
  call case_i("(/,I3)", [1, 2])
  call case_i("(I3,/)", [1])
  call case_i("(I3,//,I3)", [1, 2])
  call case_i("(I3,2/,I3)", [1, 2])
  call case_i("(10('-'),I2)", [5])
  call case_i("(3(1X,'ab'),I2)", [5])
  call case_i("('abc',3X)", [integer ::])
  call case_i("(I5)", [integer ::])
  call case_i("('[',I3,']')", [integer ::])
  call case_i("(/)", [integer ::])
  call case_i("(1x,'n=',I0,:,' more')", [integer ::])
  call case_i("(2(I2,/))", [1, 2, 3])
  call case_i("(I2,T1,I1)", [55, 3])
  call case_i("(SP,I3,(I3,SS,I3))", [1, 2, 3, 4, 5, 6, 7])
  call case_i("(I3,(I2,:,','))", [1, 2, 3, 4])
  call case_i("(2(I2,:,'/'),'|')", [1, 2, 3, 4, 5])
  call case_r8("(1P,E11.3,(E11.3,0P,E11.3))", [1.0d0, 2.0d0, 3.0d0, 4.0d0, 5.0d0])
  call case_r8("(F6.2,2(1X,F6.2))", [1.0d0, 2.0d0, 3.0d0, 4.0d0])
  call case_a("(T5,A,T1,A,T9,A)", ['ab', 'cd', 'ef'])
  call case_a("(A,'''',A,'""')", ['ab', 'cd'])

  ! ---- mixed items
  call begin("(1x,'Cell:',3F10.4,2x,A,L2,I4)")
  call ir(5.4321)
  call id(10.0d0)
  call ir(-7.25)
  call ia('P21/c')
  call il(.true.)
  call ii(42)
  call out()
  write (u, "(1x,'Cell:',3F10.4,2x,A,L2,I4)") 5.4321, 10.0d0, -7.25, 'P21/c', .true., 42
  call fin()
  call begin("(A,I5,F8.3,E12.4,G10.4)")
  call ia('x')
  call ii(3)
  call ir(1.5)
  call id(-2.5d-3)
  call ir(1234.5)
  call ia('y')
  call ii(4)
  call out()
  write (u, "(A,I5,F8.3,E12.4,G10.4)") 'x', 3, 1.5, -2.5d-3, 1234.5, 'y', 4
  call fin()

  ! ======== formatted reads
  call read_i('(I5)', '   42', 1)
  call read_i('(I5)', ' 4 2 ', 1)
  call read_i('(BZ,I5)', ' 4 2 ', 1)
  call read_i('(BZ,I5)', '4    ', 1)
  call read_i('(I5)', '     ', 1)
  call read_i('(I5)', '  -17', 1)
  call read_i('(I5)', ' +17 ', 1)
  call read_i('(I3)', '- 5', 1)
  call read_i('(3I2)', '1 2 3', 3)
  call read_i('(3I2)', '12', 3)
  call read_i('(I3,2X,I3)', '  1xx  2', 2)
  call read_i('(2I3)', ' 1.5 2', 2)
  call read_i('(I3)', ' a1', 1)
  call read_i('(T4,I2,TL4,I2)', '123456', 2)
  call read_i('(TR2,I2,X,I1)', '123456', 2)
  call read_i('(2(I1,1X))', '1 2 3', 2)
  call read_i('(i2,BZ,i2,BN,i2)', ' 1 1 1', 3)
  call read_r8('(F8.3)', '   12345', 1)
  call read_r8('(F8.3)', '  12.345', 1)
  call read_r8('(F8.3)', '  -12345', 1)
  call read_r8('(F8.3)', '1 2 3 4 ', 1)
  call read_r8('(BZ,F8.3)', '1 2 3 4 ', 1)
  call read_r8('(F8.3)', '        ', 1)
  call read_r8('(F8.3)', ' 1.5E2  ', 1)
  call read_r8('(BZ,F8.3)', ' 1.5E2  ', 1)
  call read_r8('(F8.3)', '  1.5-3 ', 1)
  call read_r8('(F8.3)', '   15-3 ', 1)
  call read_r8('(F8.3)', '  1.5+3 ', 1)
  call read_r8('(F8.3)', '  1.5D3 ', 1)
  call read_r8('(F8.3)', '  1.5d-3', 1)
  call read_r8('(F8.3)', '  15E2  ', 1)
  call read_r8('(F8.0)', '  15E2  ', 1)
  call read_r8('(F8.2)', '     -.5', 1)
  call read_r8('(F8.2)', '      1.', 1)
  call read_r8('(F8.2)', '   1.2.3', 1)
  call read_r8('(F8.2)', '   1.2x ', 1)
  call read_r8('(F8.2)', '   E5   ', 1)
  call read_r8('(F8.2)', '   1E   ', 1)
  call read_r8('(F8.2)', '       -', 1)
  call read_r8('(F8.2)', '    -0.0', 1)
  call read_r8('(F8.2)', '    -E5 ', 1)
  call read_r4('(F8.2)', '   1E50 ', 1)
  call read_r4('(F8.2)', '  1E-50 ', 1)
  call read_r4('(F8.2)', '  1E-40 ', 1)
  call read_r8('(F8.2)', ' -Inf   ', 1)
  call read_r8('(F8.2)', ' 1.5 3  ', 1)
  call read_i('(I12)', ' 3000000000', 1)
  call read_r8('(E10.3)', '  0.1234E2', 1)
  call read_r8('(E10.3)', '    123456', 1)
  call read_r8('(D10.3)', '  1.5D+02 ', 1)
  call read_r8('(G10.3)', '  1234    ', 1)
  call read_r8('(3F4.1)', ' 1.5  2  -3', 3)
  call read_r8('(2F5.2)', '  1.5', 2)
  call read_r8('(F20.10)', '0.1', 1)
  call read_r8('(F25.0)', '  1.7976931348623157E308', 1)
  call read_r8('(F6.2)', '  +.25', 1)
  call read_r8('(F5.1)', '1.5 E', 1)
  call read_r8('(2P,F8.3)', '   1.5  ', 1)
  call read_r8('(2P,F8.3)', '  1.5E0 ', 1)
  call read_r4('(F10.3)', '  0.1     ', 1)
  call read_r4('(F10.3)', '  12345678', 1)
  call read_r4('(F12.0)', ' 16777217   ', 1)
  call read_r4('(F12.0)', '1.00000006  ', 1)
  call read_r4('(3F5.2)', '  1.5-2.5e1  3', 3)

  ! ======== list-directed reads
  one(1) = '1 2 3'
  call list_i(one, 3)
  one(1) = '1,2,,4'
  call list_i(one, 4)
  one(1) = ' , 2 ,3'
  call list_i(one, 3)
  one(1) = '3*7 2*'
  call list_i(one, 6)
  one(1) = '2*5,,1'
  call list_i(one, 4)
  one(1) = '1 2 / 3'
  call list_i(one, 3)
  one(1) = '1 2'
  call list_i(one, 3)
  two(1) = '1 2'
  two(2) = '3 4 5'
  call list_i(two, 4)
  two(1) = '1,'
  two(2) = ',3'
  call list_i(two, 3)
  one(1) = '1 2.5 3'
  call list_i(one, 3)
  one(1) = '1 x 3'
  call list_i(one, 3)
  one(1) = '-4 +5 0'
  call list_i(one, 3)
  one(1) = '1.5 2.5d1 -3e-2 4 1.5-3 .5'
  call list_r8(one, 6)
  one(1) = '1.5 2*2.5 3*'
  call list_r8(one, 6)
  one(1) = '0.1 1e-45 3.4028235e38'
  call list_r4(one, 3)
  one(1) = '1.5,  ,  2.5'
  call list_r8(one, 3)
  one(1) = '1.5 , , 2.5'
  call list_r8(one, 3)
  three(1) = '1.5'
  three(2) = ''
  three(3) = '2.5 3.5'
  call list_r8(three, 3)
  one(1) = '1.5/'
  call list_r8(one, 2)
  one(1) = '1.5 abc'
  call list_r8(one, 2)
  one(1) = '1.5, 2.5,'
  call list_r8(one, 3)
  one(1) = '7,'
  call list_r8(one, 1)

  close (u)
  close (v)
end program
