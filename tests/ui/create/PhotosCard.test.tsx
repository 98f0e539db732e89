import { describe, expect, test, vi } from 'vitest';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { PhotosCard, type PhotosCardProps } from '../../../ui/src/create/PhotosCard';

const base: PhotosCardProps = {
  sourceFolder: null,
  enabledFormats: ['JPEG', 'PNG', 'WEBP', 'TIFF'],
  photoCount: 0,
  listingErrorMessage: null,
  onPickFolder: () => {},
  onToggleFormat: () => {},
};

describe('PhotosCard', () => {
  test.each([
    { case: 'no folder yet', props: {}, path: 'No folder chosen', line: null },
    {
      case: 'a folder listed',
      props: { sourceFolder: '/p', photoCount: 3 },
      path: '/p',
      line: '3 images detected',
    },
    {
      case: 'one photo',
      props: { sourceFolder: '/p', photoCount: 1 },
      path: '/p',
      line: '1 image detected',
    },
    {
      case: 'a failed listing shows its error instead of the count',
      props: { sourceFolder: '/p', listingErrorMessage: '/p is not a valid folder' },
      path: '/p',
      line: '/p is not a valid folder',
    },
  ])('$case', ({ props, path, line }) => {
    const { container } = render(<PhotosCard {...base} {...props} />);
    expect(container.querySelector('.path')?.textContent).toBe(path);
    const lines = [...container.querySelectorAll('p.error, p.hint:not(.format-formats-label)')].map(
      (p) => p.textContent,
    );
    expect(lines).toEqual(line === null ? [] : [line]);
  });

  test('the four boxes in table order, ticked as the settings say; a click asks to toggle its label', async () => {
    const onToggleFormat = vi.fn();
    render(
      <PhotosCard {...base} enabledFormats={['TIFF', 'PNG']} onToggleFormat={onToggleFormat} />,
    );
    const boxes = screen.getAllByRole('checkbox');
    expect(boxes.map((box) => box.parentElement?.textContent)).toEqual([
      'JPEG',
      'PNG',
      'WEBP',
      'TIFF',
    ]);
    expect(boxes.map((box) => (box as HTMLInputElement).checked)).toEqual([
      false,
      true,
      false,
      true,
    ]);
    await userEvent.click(screen.getByLabelText('WEBP'));
    expect(onToggleFormat).toHaveBeenCalledWith('WEBP');
  });
});
