import { translate } from '../i18n';
import { maxDimensionLabel } from './sliderLabels';

export interface OutputSizeCardProps {
  maxDimension: number;
  onChange: (maxDimension: number) => void;
}

export function OutputSizeCard({ maxDimension, onChange }: OutputSizeCardProps) {
  return (
    <section className="card">
      <h2>{translate('size.sectionTitle')}</h2>
      <div className="grid">
        <label>
          {maxDimensionLabel(translate, maxDimension)}
          <input
            type="range"
            min={600}
            max={1600}
            step={8}
            value={maxDimension}
            onChange={(event) => onChange(Number(event.target.value))}
          />
        </label>
      </div>
    </section>
  );
}
