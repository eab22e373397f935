! Reference texts of the plotter's number helpers in REAL*4, by gfortran: the
! decimals a value needs (8 at most), the narrowest edit descriptor, the
! value written with it; colours as settings lines; a settings font line.
! Each line of macros.txt: bits of the value (hex), decimals, descriptor, text.
program macros_oracle
  implicit none
  integer, parameter :: n = 24
  real(4) :: v(n) = [0.5, 0.05, 0.01, 1.23, 0.1, 3.0, -2.5, 12.0, 0.25, -1234567.0, 0.0, 123456789.0, &
                     1.540598, 1.54433, 0.7093, 2.5, 1.0e-7, 0.123456789, -0.001, 99.99, 33.333, 0.3, &
                     7.125, 1.0e6]
  integer :: i, d, k, z, w, c(5)
  character(len=16) :: s
  character(len=32) :: desc, text
  character(len=128) :: line
  character(len=20) :: face = 'Times New Roman'
  open(10, file='macros.txt', status='replace')
  do i = 1, n
    d = decimals(v(i), 8)
    if (d == 0) then
      write(s, '(i16)') int(v(i))
      s = adjustl(s)
      w = len_trim(s)
      if (w <= 9) then
        write(desc, '(a,i1,a)') '(I', w, ')'
      else
        write(desc, '(a,i2,a)') '(I', w, ')'
      end if
      write(text, desc) int(v(i))
    else
      write(desc, '(a,i1,a)') '(F16.', d, ')'
      write(s, desc) v(i)
      s = adjustl(s)
      w = len_trim(s)
      write(desc, '(a,i0,a,i1,a)') '(F', w, '.', d, ')'
      write(text, desc) v(i)
    end if
    write(10, '(z8.8,1x,i0,1x,a,1x,a)') transfer(v(i), 0), d, trim(desc), trim(text)
  end do
  c = [0, 255, 33023, 16777215, 166 + 256 * 202 + 65536 * 240]
  do i = 1, 5
    k = c(i) / 65536
    z = c(i) - 65536 * k
    write(line, '(a,a,i3,a,i3,a,i3,a)') '  background screen color: ', 'RGB(', z - 256 * (z / 256), ',', z / 256, ',', k, ')'
    write(10, '(a,i0,a,a)') 'colour ', c(i), ' ', trim(line)
  end do
  write(line, '(a17,a20,5x,i3,4(10x,a1))') ' main title   :  ', face, 16, 'F', 'F', 'F', 'T'
  write(10, '(a,a)') 'font ', trim(line)
  close(10)
contains
  integer function decimals(x, most)
    real(4), intent(in) :: x
    integer, intent(in) :: most
    real(4) :: f
    integer :: kk, j
    character(len=9) :: t
    f = abs(x) - aint(abs(x))
    kk = nint(f * 10.0**most)
    decimals = 0
    if (kk == 0) return
    write(t(1:most), '(i8)') kk
    decimals = most
    do j = most, 1, -1
      if (t(j:j) /= '0') exit
      decimals = decimals - 1
    end do
  end function decimals
end program macros_oracle
