! Reads the generated instrument-code fixtures (in the folder above) as their
! manifest says: "skip k" lines, "list n" values in free format, "rec FORMAT n"
! one record of n REAL*4 values with that record format. Writes every value
! read, one a line, to <fixture>.txt for the plotter's readers to be compared with.
program layout_oracle
  implicit none
  character(len=256) :: line, word, fixture, form
  integer :: ios, k, n, fmtno
  real(4) :: v(100000)
  open(3, file='../manifest.txt', status='old', action='read')
  do
    read(3, '(a)', iostat=ios) line
    if (ios /= 0) exit
    read(line, *) word
    select case (trim(word))
    case ('file')
      read(line, *) word, fixture, fmtno
      open(1, file='../'//trim(fixture), status='old', action='read')
      open(2, file=trim(fixture)//'.txt', status='replace', action='write')
    case ('skip')
      read(line, *) word, n
      do k = 1, n
        read(1, '(a)')
      end do
    case ('list')
      read(line, *) word, n
      read(1, *) v(1:n)
      write(2, '(es16.8)') v(1:n)
    case ('rec')
      read(line, *) word, form, n
      read(1, '('//trim(form)//')') v(1:n)
      write(2, '(es16.8)') v(1:n)
    case ('end')
      close(1)
      close(2)
    end select
  end do
  close(3)
end program layout_oracle
