! Reads the generated profile files with the record formats of the profile
! file and writes every value as read, for the reader's check.
program prf_oracle
  implicit none
  call column('col_plus3', .false., .false.)
  call column('col_minus3', .true., .false.)
  call column('col_tof', .false., .true.)
  call column('col_ten_phases', .false., .false.)
  call block('block')
  call block('block_codes')
contains
  subroutine column(name, minus3, code8)
    character(len=*), intent(in) :: name
    logical, intent(in) :: minus3, code8
    character(len=132) :: line
    integer :: nph, npts, ic(16), nvk(16), nexcl, i, j, k, nrefl, code, marker, h, kk, l, v
    real :: l1, l2, g1, g8, g9, a(3), x, y, yc, d, b, pos, lo, hi
    open(10, file='../prf_generated/'//name//'.prf', status='old', action='read')
    open(11, file=name//'.f.txt', status='replace')
    read(10, '(a)') line
    if (code8) then
      read(10, '(i3,i7,5f12.5,i5)') nph, npts, l1, l2, g1, g8, g9, code
    else
      read(10, '(i3,i7,5f12.5)') nph, npts, l1, l2, g1, g8, g9
    end if
    if (nph <= 8) then
      read(10, *) (ic(i), i = 1, nph), (nvk(i), i = 1, nph), nexcl
    else
      read(10, *) (ic(i), i = 1, 8), (nvk(i), i = 1, 8)
      read(10, *) (ic(i), i = 9, nph), (nvk(i), i = 9, nph), nexcl
    end if
    nrefl = sum(ic(1:nph))
    do i = 1, nph
      do k = 1, nvk(i)
        read(10, '(3f10.5)') a
        write(11, '(a,3(1x,es16.8))') 'vector', a
      end do
    end do
    do j = 1, nexcl
      read(10, '(2f14.5)') lo, hi
      write(11, '(a,2(1x,es16.8))') 'region', lo, hi
    end do
    read(10, '(a)') line
    if (.not. minus3) then
      do i = 1, npts
        read(10, '(f12.4,1x,f8.0,1x,f8.0,1x,f8.0,1x,f8.0)') x, y, yc, d, b
        write(11, '(a,3(1x,es16.8))') 'point', x, y, yc
      end do
      do i = 1, nrefl
        read(10, '(f12.4,37x,i8,2x,3i3,2x,i3)') pos, marker, h, kk, l, v
        write(11, '(a,1x,es16.8,5(1x,i0))') 'refl', pos, marker, h, kk, l, v
      end do
    else
      do i = 1, npts
        if (i <= nrefl) then
          read(10, '(f12.4,1x,f8.0,1x,f8.0,1x,f8.0,1x,f8.0,1x,f12.4,1x,i8,2x,3i3,2x,i3)') x, y, yc, d, b, &
              pos, marker, h, kk, l, v
        else
          read(10, '(f12.4,1x,f8.0,1x,f8.0,1x,f8.0,1x,f8.0)') x, y, yc, d, b
        end if
        write(11, '(a,3(1x,es16.8))') 'point', x, y, yc
        if (i <= nrefl) write(11, '(a,1x,es16.8,5(1x,i0))') 'refl', pos, marker, h, kk, l, v
      end do
    end if
    close(10)
    close(11)
  end subroutine

  subroutine block(name)
    character(len=*), intent(in) :: name
    character(len=132) :: line
    character(len=20) :: fmt
    integer :: nph, npts, ic(16), nvk(16), nexcl, i, k, nrefl, ivers, spare
    integer, allocatable :: codes(:), vnum(:)
    real, allocatable :: yo(:), yc(:), pos(:)
    real :: thmax, thmin, step, l1, l2, g1, g8, g9, a(3), lo, hi
    open(10, file='../prf_generated/'//name//'.prf', status='old', action='read')
    open(11, file=name//'.f.txt', status='replace')
    read(10, '(a)') line
    read(10, '(a)') line
    read(10, '(f8.3,f8.3,f8.5,i8)') thmax, thmin, step, ivers
    read(10, '(i3,i7,5f10.5)') nph, npts, l1, l2, g1, g8, g9
    nvk = 0
    if (nph <= 8) then
      read(10, '(8i5,8i3)') (ic(i), i = 1, nph), (nvk(i), i = 1, nph)
    else
      read(10, '(8i5,8i3)') (ic(i), i = 1, 8), (nvk(i), i = 1, 8)
      write(fmt, '(a,i1,a,i1,a)') '(', nph - 8, 'i5,', nph - 8, 'i5,i5)'
      read(10, fmt) (ic(i), i = 9, nph), (nvk(i), i = 9, nph), spare
    end if
    nrefl = sum(ic(1:nph))
    allocate(yo(npts), yc(npts), codes(nrefl), pos(nrefl), vnum(nrefl))
    vnum = 0
    read(10, '(8(f7.0,1x))') yo
    read(10, '(8(f7.0,1x))') yc
    read(10, '(8i10)') codes
    read(10, '(10f8.3)') pos
    read(10, '(i8)') nexcl
    do i = 1, nexcl
      read(10, '(2f8.2)') lo, hi
      write(11, '(a,2(1x,es16.8))') 'region', lo, hi
    end do
    if (sum(nvk(1:nph)) /= 0) then
      do i = 1, nph
        do k = 1, nvk(i)
          read(10, '(3f10.5)') a
          write(11, '(a,3(1x,es16.8))') 'vector', a
        end do
      end do
      read(10, '(24i3)') vnum
    end if
    do i = 1, npts
      write(11, '(a,3(1x,es16.8))') 'point', thmin + real(i - 1) * step, yo(i), yc(i)
    end do
    do i = 1, nrefl
      write(11, '(a,1x,es16.8,2(1x,i0))') 'refl', pos(i), codes(i), vnum(i)
    end do
    close(10)
    close(11)
  end subroutine
end program
