! Writes a two-column X Y file of list-directed lines in the forms a data file
! may hold, then reads it back as a Fortran program does, two reals a read
! (read(unit,*) x, y in REAL*4), and writes what it read.
program free_format_oracle
  implicit none
  integer, parameter :: nl = 17
  character(len=40) :: lines(nl)
  real(4) :: x, y
  integer :: i, ios
  lines = [character(len=40) :: &
    '10.0 4', '10.5,9', '11.0 , 16', '  11.5'//char(9)//'25', '12.0 36 extra words', &
    '12.5', '  49', '1.3E1 64', '13.5D0 81', '2*14.5', '15.0 ,,', '15.5 121 / comment', &
    '16.0 +1.44e+2', '16.5 .5', '17.0 -3.', '17.5 1e-7', '18.0,2.5e3,']
  open(1, file='lines.xy', status='replace', action='write')
  do i = 1, nl
    write(1, '(a)') trim(lines(i))
  end do
  close(1)
  open(1, file='lines.xy', status='old', action='read')
  open(2, file='read.txt', status='replace', action='write')
  x = 0
  y = 0
  do
    read(1, *, iostat=ios) x, y
    if (ios /= 0) exit
    write(2, '(2es17.9)') x, y
  end do
  close(1)
  close(2)
end program free_format_oracle
