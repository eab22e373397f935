! The fixed-field lines of Vexmira-2006's settings file as gfortran writes
! them (L3, I10 and their repeats) for the default preferences, then for a
! style row of negative and nine-digit values; settings_oracle_check.cpp
! compares the plotter's lines with these.
program settings_oracle
  implicit none
  integer :: palette(20)
  character(len=50) :: title
  palette = (/ 12648447, 65535, 65472, 65280, 8421376, 16711680, 8388736, 255, 16761288, 16754944, &
               16711680, 7536640, 10027178, 8978687, 7536640, 255, 10027178, 8978687, 7536640, 255 /)
  title = 'Plot multi file'
  open(10, file='lines.txt', status='replace')
  write(10, '(L3,L3)') .false., .true.
  write(10, '(6I10,L3)') 255, 0, 1, 255, 2, 5, .true.
  write(10, '(A)') title
  write(10, '(3I10,L3)') 9881750, 15461355, 12632256, .true.
  write(10, '(5I10)') 4194432, 3, 1, 1, 20
  write(10, '(4I10)') 3, 1, 1, 10
  write(10, '(5I10)') 16711680, 0, 1, 2, 5
  write(10, '(2I10,L3)') 32768, 1, .false.
  write(10, '(I10,4L3)') 12632256, .true., .false., .true., .true.
  write(10, '(3I10)') 1, 8, 30
  write(10, '(20I10)') palette
  write(10, '(I10)') 16632028
  write(10, '(L3)') .true.
  write(10, '(6I10,L3)') -1, 123456789, -123456789, 0, 8, 20, .false.
  close(10)
end program settings_oracle
