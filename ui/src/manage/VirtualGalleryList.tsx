import { useLayoutEffect, useMemo, useRef, useState } from 'react';
import { GalleryRow } from './GalleryRow';
import type { GallerySummary } from './types';
import { useDrawnRowHeights } from './useDrawnRowHeights';
import { renderedRows, withDrawnHeights } from './virtualRows';

interface VirtualGalleryListProps {
  galleries: readonly GallerySummary[];
  /** Each row's key (see rowKey): what the open mark and the deletions in flight name. */
  rowKeys: readonly string[];
  /** Where each row starts at its own height; a row whose lines need more is given more. */
  rowOffsets: Float64Array;
  /** A change scrolls the list back to its top (a new filter). */
  scrollResetKey: string;
  activeRow: string | undefined;
  deletingRows: ReadonlySet<string>;
  onOpen(gallery: GallerySummary, row: string): void;
  onDelete(gallery: GallerySummary, row: string): void;
}

/**
 * The scrolling list box: a sizer as high as all rows, and only the rows within the overscan
 * around the visible part built in it. The offset lives with the box, so a box built anew
 * starts at its top, as the box itself does.
 */
export function VirtualGalleryList({
  galleries,
  rowKeys,
  rowOffsets: ownRowOffsets,
  scrollResetKey,
  activeRow,
  deletingRows,
  onOpen,
  onDelete,
}: VirtualGalleryListProps) {
  const box = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const shownResetKey = useRef(scrollResetKey);
  const { drawnHeights, measure } = useDrawnRowHeights();
  const rowOffsets = useMemo(
    () => withDrawnHeights(ownRowOffsets, rowKeys, drawnHeights),
    [ownRowOffsets, rowKeys, drawnHeights],
  );

  useLayoutEffect(() => {
    if (shownResetKey.current === scrollResetKey) return;
    shownResetKey.current = scrollResetKey;
    if (box.current) box.current.scrollTop = 0;
    setScrollTop(0);
  }, [scrollResetKey]);

  const { first, end } = renderedRows(rowOffsets, scrollTop);
  const rows = [];
  for (let i = first; i < end; i++) {
    const gallery = galleries[i]!;
    const row = rowKeys[i]!;
    rows.push(
      <GalleryRow
        key={row}
        gallery={gallery}
        top={rowOffsets[i]!}
        height={rowOffsets[i + 1]! - rowOffsets[i]!}
        active={row === activeRow}
        deleting={deletingRows.has(row)}
        measureInfo={measure(row)}
        onOpen={() => onOpen(gallery, row)}
        onDelete={() => onDelete(gallery, row)}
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
