import { ErrorLine } from '../frame/ErrorLine';
import { translate } from '../i18n';
import type { GalleryList } from './useGalleryList';
import type { ActiveGallery, GallerySummary } from './types';
import { activeRowKey } from './virtualRows';
import { VirtualGalleryList } from './VirtualGalleryList';

interface GalleryListCardProps {
  list: GalleryList;
  /** The key as the page holds it; a blank one disables Refresh. */
  apiKey: string;
  activeGallery: ActiveGallery;
  onOpen(gallery: GallerySummary, row: string): void;
}

/** The first card of the Manage tab: Refresh, the filter, the errors and the virtual list. */
export function GalleryListCard({ list, apiKey, activeGallery, onOpen }: GalleryListCardProps) {
  const { galleryList, filtered } = list;
  return (
    <section className="card">
      <h2>{translate('galleries.sectionTitle')}</h2>
      <button
        type="button"
        disabled={list.loading || apiKey.trim() === ''}
        onClick={() => void list.loadGalleries()}
      >
        {list.loading ? translate('galleries.refreshing') : translate('galleries.refresh')}
      </button>
      {galleryList !== undefined && galleryList.length > 0 && (
        <>
          <input
            type="text"
            className="text-input gallery-filter"
            placeholder={translate('galleries.filterPlaceholder')}
            value={list.filterText}
            onChange={(event) => list.setFilterText(event.target.value)}
          />
          <label className="format-checkbox">
            <input
              type="checkbox"
              checked={list.lockedOnly}
              onChange={(event) => list.setLockedOnly(event.target.checked)}
            />
            {translate('galleries.lockedOnlyFilter')}
          </label>
        </>
      )}
      <ErrorLine shown={list.loadFailure !== undefined} error={list.loadFailure?.error} />
      <ErrorLine shown={list.deleteFailure !== undefined} error={list.deleteFailure?.error} />
      {galleryList !== undefined && galleryList.length === 0 && (
        <p className="hint">{translate('galleries.empty')}</p>
      )}
      {galleryList !== undefined && galleryList.length > 0 && filtered.length === 0 && (
        <p className="hint">{translate('galleries.noMatch')}</p>
      )}
      {filtered.length > 0 && (
        <VirtualGalleryList
          galleries={filtered}
          rowKeys={list.filteredRowKeys}
          scrollResetKey={list.scrollResetKey}
          activeRow={activeRowKey(activeGallery)}
          deletingRows={list.deleting}
          onOpen={onOpen}
          onDelete={list.askDelete}
        />
      )}
    </section>
  );
}
