import { useLayoutEffect, useMemo, useRef, useState } from 'react';
import { GalleryRow } from './GalleryRow';
import type { GallerySummary } from './types';
import { renderedRows, rowKeysOf } from './virtualRows';

interface VirtualGalleryListProps {
  galleries: readonly GallerySummary[];
  rowOffsets: Float64Array;
  /** A change scrolls the list back to its top (a new filter). */
  scrollResetKey: string;
  activeId: string | undefined;
  deletingIds: ReadonlySet<string>;
  onOpen(gallery: GallerySummary): void;
  onDelete(gallery: GallerySummary): void;
}

/**
 * The scrolling list box: a sizer as high as all rows, and only the rows within the overscan
 * around the visible part built in it. The offset lives with the box, so a box built anew
 * starts at its top, as the box itself does.
 */
export function VirtualGalleryList({
  galleries,
  rowOffsets,
  scrollResetKey,
  activeId,
  deletingIds,
  onOpen,
  onDelete,
}: VirtualGalleryListProps) {
  const box = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const shownResetKey = useRef(scrollResetKey);

  useLayoutEffect(() => {
    if (shownResetKey.current === scrollResetKey) return;
    shownResetKey.current = scrollResetKey;
    if (box.current) box.current.scrollTop = 0;
    setScrollTop(0);
  }, [scrollResetKey]);

  const rowKeys = useMemo(() => rowKeysOf(galleries), [galleries]);
  const { first, end } = renderedRows(rowOffsets, scrollTop);
  const rows = [];
  for (let i = first; i < end; i++) {
    const gallery = galleries[i]!;
    rows.push(
      <GalleryRow
        key={rowKeys[i]}
        gallery={gallery}
        top={rowOffsets[i]!}
        height={rowOffsets[i + 1]! - rowOffsets[i]!}
        active={gallery.id === activeId}
        deleting={deletingIds.has(gallery.id)}
        onOpen={onOpen}
        onDelete={onDelete}
      />,
    );
  }
  return (
    <div className="gallery-list" ref={box} onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}>
      <div className="gallery-list-sizer" style={{ height: rowOffsets[galleries.length] }}>
        {rows}
      </div>
    </div>
  );
}
