import { useLayoutEffect, useMemo, useRef, useState } from 'react';
import { GalleryRow } from './GalleryRow';
import type { GallerySummary } from './types';
import { useDrawnRowHeights } from './useDrawnRowHeights';
import { renderedRows, rowOffsetsOf, shiftAbove } from './virtualRows';

interface VirtualGalleryListProps {
  galleries: readonly GallerySummary[];
  /** Each row's key (see rowKey): what the open mark and the deletions in flight name. */
  rowKeys: readonly string[];
  /** A change scrolls the list back to its top (a new filter). */
  scrollResetKey: string;
  activeRow: string | undefined;
  deletingRows: ReadonlySet<string>;
  onOpen(gallery: GallerySummary, row: string): void;
  onDelete(gallery: GallerySummary, row: string): void;
}

/**
 * The scrolling list box: a sizer as high as all rows, and only the rows within the overscan
 * around the visible part built in it. Each row is as high as its own height, or as its drawn
 * lines where they need more. The offset lives with the box, so a box built anew starts at its
 * top, as the box itself does.
 */
export function VirtualGalleryList({
  galleries,
  rowKeys,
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
    () => rowOffsetsOf(galleries, rowKeys, drawnHeights),
    [galleries, rowKeys, drawnHeights],
  );
  const laidOut = useRef({ galleries, rowKeys, rowOffsets });

  useLayoutEffect(() => {
    if (shownResetKey.current === scrollResetKey) return;
    shownResetKey.current = scrollResetKey;
    if (box.current) box.current.scrollTop = 0;
    setScrollTop(0);
  }, [scrollResetKey]);

  // A row measured anew above the viewport moves every row below it: scroll by as much, so that
  // the row being read stays where it was. Other rows, filtered or loaded, start from the offset
  // as it stands.
  useLayoutEffect(() => {
    const before = laidOut.current;
    laidOut.current = { galleries, rowKeys, rowOffsets };
    const element = box.current;
    if (!element || before.galleries !== galleries || before.rowKeys !== rowKeys) return;
    const shift = shiftAbove(before.rowOffsets, rowOffsets, element.scrollTop);
    if (shift === 0) return;
    element.scrollTop += shift;
    setScrollTop(element.scrollTop);
  }, [galleries, rowKeys, rowOffsets]);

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
    <div
      className="gallery-list"
      ref={box}
      onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}
    >
      <div className="gallery-list-sizer" style={{ height: rowOffsets[galleries.length] }}>
        {rows}
      </div>
    </div>
  );
}
