! Reads the generated .prf fixtures (in the folder above) with the refinement program's record
! formats (REAL*4) and writes what it read, one value set a line, for the
! plotter's readers to be compared with.
program prf_oracle
  implicit none
  call layout3('layout3.prf', 'layout3.txt', .false.)
  call layout3('layout_minus3.prf', 'layout_minus3.txt', .true.)
  call layout1('layout1.prf', 'layout1.txt')
  call crystal('crystal.prf', 'crystal.txt')
contains
  subroutine layout3(name, dump, minus)
    character(len=*), intent(in) :: name, dump
    logical, intent(in) :: minus
    character(len=132) :: line
    character(len=1) :: c1, c2, c3, c4, c5, c6, c7
    integer :: nphase, npts, nref(2), nvk(2), nexcl, i, h, k, l, kv, w, m
    real(4) :: l1, l2, g1, g8, g9, x, yo, yc, d, b, pos, lev, lo, hi
    open(1, file='../'//name, status='old', action='read')
    open(2, file=dump, status='replace', action='write')
    read(1, '(a)') line
    read(1, '(a)') line
    read(line, '(I3,I7,5F12.5)') nphase, npts, l1, l2, g1, g8, g9
    read(1, *) nref(1:nphase), nvk(1:nphase), nexcl
    read(1, '(a)') line
    read(1, '(2F14.5)') lo, hi
    write(2, '(a,2es16.8)') 'E ', lo, hi
    read(1, '(a)') line
    m = sum(nref(1:nphase))
    do i = 1, npts
      if (minus .and. i <= m) then
        read(1, '(F12.4,4(A,F8.0),A,F12.4,A,F8.0,A,A,3I3,A,A,I3)') x, c1, yo, c2, yc, c3, d, c4, b, c5, pos, c6, lev, &
          c7, c7, h, k, l, c7, c7, kv
        write(2, '(a,i6,3es16.8)') 'P ', i, x, yo, yc
        write(2, '(a,i6,2es16.8,4i5)') 'R ', i, pos, lev, h, k, l, kv
      else
        read(1, '(F12.4,4(A,F8.0))') x, c1, yo, c2, yc, c3, d, c4, b
        write(2, '(a,i6,3es16.8)') 'P ', i, x, yo, yc
      end if
    end do
    if (.not. minus) then
      do i = 1, m
        read(1, '(F12.4,37X,F8.0,A,A,3I3,A,A,2I3)') pos, lev, c1, c2, h, k, l, c3, c4, kv, w
        write(2, '(a,i6,2es16.8,5i5)') 'R ', i, pos, lev, h, k, l, kv, w
      end do
    end if
    close(1)
    close(2)
  end subroutine

  subroutine layout1(name, dump)
    character(len=*), intent(in) :: name, dump
    character(len=132) :: line
    integer :: nphase, npts, nref, nvk, a, b, i, nexcl
    real(4) :: thmax, thmin, step, l1, l2, g1, g8, g9, lo, hi
    real(4), allocatable :: yo(:), yc(:), pos(:)
    integer, allocatable :: codes(:)
    open(1, file='../'//name, status='old', action='read')
    open(2, file=dump, status='replace', action='write')
    read(1, '(a)') line
    read(1, '(a)') line
    read(1, '(2F8.3,F8.6,2I8)') thmax, thmin, step, a, b
    read(1, '(I3,I7,5F10.5)') nphase, npts, l1, l2, g1, g8, g9
    read(1, '(8I5,8I5)') nref, nvk
    allocate(yo(npts), yc(npts), codes(nref), pos(nref))
    read(1, '(8(F7.0,1X))') yo
    read(1, '(8(F7.0,1X))') yc
    read(1, '(8I10)') codes
    read(1, '(10F8.3)') pos
    read(1, '(I8)') nexcl
    read(1, '(2F8.2)') lo, hi
    write(2, '(a,3es16.8)') 'T ', thmin, step, thmax
    do i = 1, npts
      write(2, '(a,i6,2es16.8)') 'Y ', i, yo(i), yc(i)
    end do
    do i = 1, nref
      write(2, '(a,i6,i12,es16.8)') 'C ', i, codes(i), pos(i)
    end do
    write(2, '(a,2es16.8)') 'E ', lo, hi
    close(1)
    close(2)
  end subroutine

  subroutine crystal(name, dump)
    character(len=*), intent(in) :: name, dump
    character(len=132) :: line
    character(len=64) :: rest
    integer :: i, h, k, l, ios
    real(4) :: a, b, c, d, e
    open(1, file='../'//name, status='old', action='read')
    open(2, file=dump, status='replace', action='write')
    read(1, '(a)') line
    read(1, '(a)') line
    i = 0
    do
      read(1, '(F12.5,4F12.2,3I4,A)', iostat=ios) a, b, c, d, e, h, k, l, rest
      if (ios /= 0) exit
      i = i + 1
      write(2, '(a,i6,3es16.8,3i5,1x,a)') 'S ', i, a, b, c, h, k, l, trim(adjustl(rest))
    end do
    close(1)
    close(2)
  end subroutine
end program
